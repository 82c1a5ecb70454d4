#!/usr/bin/env python3
"""Writes a phone list of realistic records, the way a board's list grows.

    make_list.py RECORDS PATH [--messy]

Each record is "phone name Calling From place" with CR LF, as the program
writes them. Phones are North American numbers whose exchange is never 555,
so 503-555-0142 (the benchmark's caller) occurs nowhere. --messy makes the
list of an older board edited by hand: a third of the records in lower or
mixed case, and now and then a NUL byte inside a record or after its end.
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


def record(rng):
    exchange = rng.randrange(200, 999)
    if exchange == 555:
        exchange = 556
    phone = "%03d-%03d-%04d" % (rng.randrange(201, 990), exchange, rng.randrange(10000))
    name = "%s %s. %s" % (rng.choice(FIRST), rng.choice("ABCDEFGHJKLMNPRSTW"), rng.choice(LAST))
    return "%s %s Calling From %s" % (phone, name, rng.choice(PLACES))


def messy(rng, text):
    roll = rng.random()
    if roll < 0.15:
        text = text.lower()
    elif roll < 0.33:
        text = text.title()
    data = text.encode("ascii")
    if rng.random() < 0.02:
        cut = rng.randrange(len(data))
        data = data[:cut] + b"\0" + data[cut:]
    return data + (b"\r\n\0" if rng.random() < 0.01 else b"\r\n")


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--messy"):
        sys.exit(__doc__)
    count, path, is_messy = int(sys.argv[1]), sys.argv[2], len(sys.argv) == 4
    rng = random.Random(count * 2 + is_messy)
    with open(path, "wb") as out:
        for _ in range(count):
            text = record(rng)
            out.write(messy(rng, text) if is_messy else text.encode("ascii") + b"\r\n")


if __name__ == "__main__":
    main()
