// arrows
