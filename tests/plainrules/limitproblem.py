#!/usr/bin/env python3
"""A problem at the largest sizes the reader accepts, for timing the planner
and its tools there (far too large for plainrules.py): 25 types of 50 cars
(40 own and 10 to buy with BUY 1), a horizon of days 0 to 730, a shop of ten
slots, 25 substitution lines, every line padded to 253 characters after its
closing parenthesis, and six-digit costs and order numbers.

    limitproblem.py SEED FILE ENTRIES BUY
"""
import random
import sys

seed, path, entries, buy = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1'
r = random.Random(seed)


def pad(line):
    return line + ' ' * (253 - len(line))  # read no further than the ')'


lines = [pad('global (0, 730, 10)')]
for t in range(1, 26):
    stock, maxbuy = (40, 10) if buy else (50, 0)
    fields = [999999, stock, r.randint(5, 60), r.randint(1, 9), r.randint(0, 10),
              r.randint(100, 999999), r.randint(0, 999999), r.randint(0, 9999),
              r.randint(0, 999999), r.randint(0, 999), r.randint(0, 999999), maxbuy]
    lines.append(pad('resource(' + ', '.join(str(x) for x in fields) + ')'))
for _ in range(25):
    lines.append(pad('substitution(%d, %d)' % (r.randint(1, 25), r.randint(1, 25))))
n = 0
while n < entries:
    cars = min(entries - n, r.choice([1, 1, 2, 5]))
    start = r.randint(0, 729)
    lines.append(pad('order(%d, %d, %d, %d, %d)' % (r.randint(0, 999999), start,
                                                    min(730, start + r.randint(0, 20)), cars,
                                                    r.randint(1, 25))))
    n += cars
with open(path, 'w') as f:
    f.write('\n'.join(lines) + '\n')
