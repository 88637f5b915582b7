#!/usr/bin/python3
"""Makes the test resources listed in resources/resources.txt:
gdi-test.png, a 6 x 4 RGBA picture whose top row holds the three greys that
the 3-D colour mapping replaces (128, 192, 223) beside white, red and a
half-transparent blue; raw-test.bin, all 256 byte values then "GH\\r\\n\\0"; and cursor-test.png, a 4 x 4
cursor picture: an opaque diagonal of red, green, blue, white on transparent.
Run from this folder: ./make_test_resources.py"""
from PIL import Image

rows = [
    [(128, 128, 128, 255), (192, 192, 192, 255), (223, 223, 223, 255),
     (255, 255, 255, 255), (255, 0, 0, 255), (0, 0, 255, 128)],
    [(x * 40, 255 - x * 40, 7, 255) for x in range(6)],
    [(129, 128, 128, 255), (192, 192, 191, 255), (222, 223, 223, 255),
     (0, 0, 0, 255), (0, 0, 0, 0), (10, 20, 30, 40)],
    [(y, y, y, 255) for y in (0, 64, 127, 128, 192, 223)],
]
image = Image.new("RGBA", (6, 4))
image.putdata([p for row in rows for p in row])
image.save("gdi-test.png")
with open("raw-test.bin", "wb") as f:
    f.write(bytes(range(256)) + b"GH\r\n\0")

cursor = Image.new("RGBA", (4, 4), (0, 0, 0, 0))
for i, colour in enumerate([(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]):
    cursor.putpixel((i, i), colour)
cursor.save("cursor-test.png")
