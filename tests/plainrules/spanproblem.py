#!/usr/bin/env python3
"""A random problem whose entries reach the ends of the days: orders over the
whole day range (0 to 730) and over the whole horizon, orders of no day and
of one day, orders that start on the horizon's first or last day or on day
0 or 730, beside ordinary ones; a horizon of one day now and then, usage
allowances from one day to more than the day range, stays of up to 30 days,
purchases and substitutes.

    spanproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed * 104729 + 3)
target = int(sys.argv[3]) if len(sys.argv) > 3 else 60
N = r.randint(1, 4)
gst = r.choice([0, r.randint(0, 100)])
gend = r.choice([730, r.randint(gst, 400), gst])
cap = r.choice([0, 1, 2, 3, 10])
lines = ['global (%d, %d, %d)' % (gst, gend, cap)]
for t in range(1, N + 1):
    fields = [t, r.randint(0, 4), r.choice([1, 2, 5, 30, 400, 731]), r.choice([0, 1, 2, 5, 30]),
              r.choice([0, 1, 2]), r.randint(1, 300), r.randint(0, 30), r.randint(0, 20),
              r.randint(0, 5000), r.randint(0, 5), r.randint(0, 80), r.choice([0, 1, 2, 5])]
    lines.append('resource(' + ','.join(str(x) for x in fields) + ')')
if r.random() < 0.6:
    for _ in range(r.randint(1, 4)):
        lines.append('substitution(%d, %d)' % (r.randint(1, N), r.randint(1, N)))
entries = 0
onumber = 0
while entries < target:
    onumber += 1
    kind = r.random()
    if kind < 0.15:
        start, end = 0, 730
    elif kind < 0.3:
        start, end = gst, gend
    elif kind < 0.45:
        start = r.randint(0, 730)
        end = min(730, start + 1)
    elif kind < 0.55:
        start = end = r.randint(0, 730)
    elif kind < 0.65:
        start = r.choice([0, gst, gend, 730])
        end = min(730, start + r.randint(0, 3))
    else:
        start = r.randint(0, 700)
        end = min(730, start + r.randint(1, 60))
    cars = r.choice([1, 1, 2, 3])
    lines.append('order(%d, %d, %d, %d, %d)' % (onumber, start, end, cars, r.randint(1, N)))
    entries += cars
with open(sys.argv[2], 'w') as f:
    f.write('\n'.join(lines) + '\n')
# The rent heuristic plans a rent decision per purchase: small problems only.
print(r.choice([-1, 0, 1, 2, 3, 7, 300]), r.choice('arR'), r.choice('anA'),
      r.choice('aaR' if entries < 40 else 'a'))
