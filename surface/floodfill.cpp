// floodfill
