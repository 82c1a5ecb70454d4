#!/usr/bin/env python3
"""Writes a phone list of realistic records, the way a board's list grows.

    make_list.py RECORDS PATH [SHAPE]

Each record is "phone name Calling From place". Phones are North American
numbers whose exchange is never 555, so 503-555-0142 (the benchmark's
caller) occurs nowhere. The shapes:

  clean    CR LF after every record, as the program writes them (the default)
  lf       the same records with LF-only line ends, as a list copied over
           from a Unix host or saved by a Unix editor
  messy    the list of an older board edited by hand: a third of the records
           in lower or mixed case; one in a hundred ends with a lone CR, one
           in a hundred holds a LF inside it; one in five thousand is a line
           of about 30 KB (records run together, still under the line limit);
           one in a thousand holds a NUL byte inside it or after its end
  near     near misses: every phone is 503-555-XXXX, so every line starts
           with the caller's first 8 characters (0142 itself never occurs)
  zeros    the clean list with 64 MiB overwritten by zeros from the start
           of the line a quarter of the way in, as a file system leaves a
           region that a crash kept from being written (a sparse file reads
           the same); the same size as the clean list of as many records,
           and the zeros end inside a record, whose tail then follows them
  letters  mixed case throughout (a third each upper, lower and title case)
           and a third of the phones in letters (KLONDIKE5-1234); the
           benchmark's caller then has the letter phone SMITHSON, whose S
           and N are everywhere and which no record holds in any case

The output is the same for the same arguments.
"""
import random
import sys

FIRST = ("JOHN MARY PETER SUSAN DAVID LINDA JAMES KAREN ROBERT NANCY MICHAEL "
         "BARBARA WILLIAM ELIZABETH RICHARD JENNIFER THOMAS MARIA CHARLES LISA "
         "DANIEL SANDRA MATTHEW DONNA ANTHONY CAROL MARK MICHELLE PAUL DOROTHY").split()
LAST = ("SMITH JOHNSON WILLIAMS BROWN JONES GARCIA MILLER DAVIS RODRIGUEZ "
        "MARTINEZ HERNANDEZ LOPEZ GONZALEZ WILSON ANDERSON THOMAS TAYLOR MOORE "
        "JACKSON MARTIN LEE PEREZ THOMPSON WHITE HARRIS SANCHEZ CLARK RAMIREZ "
        "LEWIS ROBINSON WALKER YOUNG ALLEN KING WRIGHT SCOTT TORRES NGUYEN").split()
PLACES = ("SPRINGFIELD, OR|PORTLAND, OR|SALEM, MA|AUSTIN, TX|DENVER, CO|"
          "BOISE, ID|TULSA, OK|MADISON, WI|RALEIGH, NC|FRESNO, CA|OMAHA, NE|"
          "DAYTON, OH|MOBILE, AL|RENO, NV|BANGOR, ME|EL PASO, TX|"
          "BATON ROUGE, LA|SIOUX FALLS, SD|ANN ARBOR, MI|LAS CRUCES, NM").split("|")
EXCHANGES = ("KLONDIKE PENNSYLVANIA BUTTERFIELD MURRAYHILL TEMPLE ELMWOOD "
             "GREENWOOD HEMLOCK LAKEVIEW ORCHARD PLAZA REGENT").split()
SHAPES = ("clean", "lf", "messy", "near", "letters", "zeros")
ZEROS = 64 * 1024 * 1024
LONG_LINE = 30000  # bytes; the line limit is 32,766


def phone(rng, shape):
    if shape == "near":
        last = rng.randrange(9999)
        return "503-555-%04d" % (last if last < 142 else last + 1)
    if shape == "letters" and rng.random() < 1 / 3:
        return "%s%d-%04d" % (rng.choice(EXCHANGES), rng.randrange(2, 10), rng.randrange(10000))
    exchange = rng.randrange(200, 999)
    if exchange == 555:
        exchange = 556
    return "%03d-%03d-%04d" % (rng.randrange(201, 990), exchange, rng.randrange(10000))


def record(rng, shape):
    name = "%s %s. %s" % (rng.choice(FIRST), rng.choice("ABCDEFGHJKLMNPRSTW"), rng.choice(LAST))
    return "%s %s Calling From %s" % (phone(rng, shape), name, rng.choice(PLACES))


def mixed_case(rng, text, lower, title):
    roll = rng.random()
    if roll < lower:
        return text.lower()
    if roll < lower + title:
        return text.title()
    return text


def messy(rng, text):
    data = mixed_case(rng, text, 0.15, 0.18)
    if rng.random() < 1 / 5000:
        # Records run together into one long line by an editor that lost
        # the line ends.
        while len(data) < LONG_LINE:
            data += " " + record(rng, "clean")
    data = data.encode("ascii")
    if rng.random() < 0.01:
        # Never next to the line end: a LF CR pair would join two lines
        # under the old reading rule, and a LF at the end is only an end.
        cut = rng.randrange(1, len(data) - 1)
        data = data[:cut] + b"\n" + data[cut:]
    if rng.random() < 0.001:
        cut = rng.randrange(len(data) + 1)
        data = data[:cut] + b"\0" + data[cut:]
    return data + (b"\r" if rng.random() < 0.01 else b"\r\n")


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] not in SHAPES):
        sys.exit(__doc__)
    count, path = int(sys.argv[1]), sys.argv[2]
    shape = sys.argv[3] if len(sys.argv) == 4 else "clean"
    # The LF-only and the zero-filled lists hold the very records of the
    # clean one.
    rng = random.Random("%d %s" % (count, "clean" if shape in ("lf", "zeros") else shape))
    end = b"\n" if shape == "lf" else b"\r\n"
    with open(path, "wb") as out:
        chunk = []
        for _ in range(count):
            text = record(rng, shape)
            if shape == "messy":
                chunk.append(messy(rng, text))
            elif shape == "letters":
                chunk.append(mixed_case(rng, text, 1 / 3, 1 / 3).encode("ascii") + end)
            else:
                chunk.append(text.encode("ascii") + end)
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))
    if shape == "zeros":
        zero_fill(path)


def zero_fill(path):
    with open(path, "r+b") as f:
        data = f.read()
        start = data.find(b"\n", len(data) // 4) + 1
        if start == 0:
            start = len(data)
        f.seek(start)
        f.write(bytes(min(ZEROS, len(data) - start)))


if __name__ == "__main__":
    main()
