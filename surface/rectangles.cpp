// rectangles
