# Tests of the plain-text and rich-text renderers, their base and printing.
