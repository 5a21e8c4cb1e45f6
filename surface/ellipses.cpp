// ellipses
