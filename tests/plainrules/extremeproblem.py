#!/usr/bin/env python3
"""A random problem at the ends of every value the format takes, where the
other makers keep to ordinary sizes: six-digit costs, rents and prices whose
sums pass 2**31 (and types that cost exactly alike, so ties decide), fields
of 0 wherever a field may be 0, numbers written with a sign or leading
blanks, a horizon of one day or of every day, orders on its ends and on days
0 and 730, entries of no day and of one day, many order lines on one day,
one type only or every type a substitute for every other, Maxbuy of 0 or up
to the 50-car limit, shops of 0 to 10 slots with types needing no free slot
or more than any day has, and allowances and stays of 0 days, a day, or far
more than the day range.

    extremeproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line, windows of
0, below 0 and beyond any list among them.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed * 7919 + 11)
target = int(sys.argv[3]) if len(sys.argv) > 3 else 60
BIG = 999999


def costly():
    return r.choice([0, 1, BIG, BIG, BIG - 1, r.randint(900000, BIG), r.randint(0, BIG)])


def written(value):
    # The reader ignores what stands before a field's first digit.
    return r.choice(['%d', '%d', '%d', '-%d', '+%d', ' %d', '  %d']) % value


N = r.choice([1, 1, 2, 3, 4, 5, r.randint(1, 7)])
day = r.randint(0, 730)
gst, gend = r.choice([(0, 730), (day, day), (0, 0), (730, 730), (0, r.randint(0, 730)),
                      (r.randint(0, 730), 730)])
cap = r.choice([0, 0, 1, 1, 10, r.randint(0, 10)])
lines = ['global (%d, %d, %d)' % (gst, gend, cap)]
same = r.random() < 0.3  # every type costs alike
shared = [costly() for _ in range(6)]
for t in range(1, N + 1):
    stock = r.choice([0, 1, 1, 2, r.randint(0, 6), 50])
    room = 50 - stock
    maxbuy = r.choice([0, 0, room, 1, min(room, r.randint(0, 3))])
    utime = r.choice([0, 1, 2, 730, 731, BIG, r.randint(0, 40)])
    mtime = r.choice([0, 1, 730, 731, BIG, r.randint(0, 10)])
    mcap = r.choice([0, 1, cap, cap + 1, 10, 11, BIG])
    costs = shared if same else [costly() for _ in range(6)]
    rtype = r.choice([t, 0, BIG])
    fields = [rtype, stock, utime, mtime, mcap] + costs + [maxbuy]
    lines.append('resource(' + r.choice([',', ', ']).join(written(x) for x in fields) + ')')
pairs = []
if N > 1 and r.random() < 0.4 and N * (N - 1) <= 25:
    pairs = [(a, b) for a in range(1, N + 1) for b in range(1, N + 1) if a != b]
elif r.random() < 0.5:
    pairs = [(r.randint(1, N), r.randint(1, N)) for _ in range(r.randint(1, 25))]
r.shuffle(pairs)
for a, b in pairs:
    lines.append('substitution(%d, %d)' % (a, b))
burstday = r.choice([gst, gend, 0, 730, r.randint(0, 730)])
entries = 0
onumber = r.choice([0, BIG - 500, r.randint(0, 1000)])
while entries < target:
    onumber = r.choice([onumber + 1, onumber + 1, onumber, 0, BIG, r.randint(0, BIG)])
    onumber = min(onumber, BIG)
    kind = r.random()
    if kind < 0.25:
        start = burstday
    elif kind < 0.45:
        start = r.choice([gst, gend, 0, 730])
    else:
        start = r.randint(0, 730)
    end = min(730, start + r.choice([0, 1, 1, 2, 30, 730, r.randint(0, 100)]))
    cars = min(target - entries, r.choice([1, 1, 1, 2, 3, 0, r.randint(1, 12)]))
    lines.append('order(%s, %s, %s, %s, %d)' % (written(onumber), written(start), written(end),
                                                  written(cars), r.randint(1, N)))
    entries += cars
if entries == 0:
    lines.append('order(1, %d, %d, 1, 1)' % (gst, gend))
text = '\n'.join(lines) + r.choice(['\n', '\n', '', '\n\n'])
with open(sys.argv[2], 'w') as f:
    f.write(text)
windows = [0, 0, -1, -5, -2147483648, 1, 2, 3, 5, 298, 299, 300, 2147483647]
# The rent heuristic plans a rent decision for every purchase: small problems only.
print(r.choice(windows), r.choice('aarR'), r.choice('aanA'),
      r.choice('aaR' if entries <= 40 else 'a'))
