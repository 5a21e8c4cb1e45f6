// polygons
