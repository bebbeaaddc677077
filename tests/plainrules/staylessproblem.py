#!/usr/bin/env python3
"""A random problem whose types mostly need maintenance often and stay no days
in the shop (Mtime 0): allowances of 0 to 10 days, shops of one to ten slots,
short orders close together and purchases, so that cars short of allowance
keep coming free on the day an order starts. A stay of no days is found in
any window, an empty one too, where every other stay needs free days.

    staylessproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed * 7607 + 5)
target = int(sys.argv[3]) if len(sys.argv) > 3 else 60
N = r.choice([1, 1, 2, 3, 5])
gst = r.choice([0, r.randint(0, 300)])
gend = r.choice([730, r.randint(gst, 730), gst])
cap = r.choice([1, 1, 2, 3, 10])
lines = ['global (%d, %d, %d)' % (gst, gend, cap)]
for t in range(1, N + 1):
    stock = r.choice([1, 2, 3, r.randint(1, 20)])
    maxbuy = r.choice([0, 0, 1, 3, 50 - stock])
    fields = [t, stock, r.choice([0, 1, 2, 3, 5, 10]), r.choice([0, 0, 0, 1, 2]),
              r.choice([0, 1, 1, 2, cap]), r.randint(1, 300), r.randint(0, 100), r.randint(0, 100),
              r.randint(0, 3000), r.randint(0, 5), r.choice([0, 1, 50, 500]), maxbuy]
    lines.append('resource(' + ','.join(str(x) for x in fields) + ')')
if N > 1 and r.random() < 0.4:
    for _ in range(r.randint(1, 6)):
        lines.append('substitution(%d, %d)' % (r.randint(1, N), r.randint(1, N)))
entries = 0
onumber = 0
while entries < target:
    onumber += 1
    start = r.randint(0, 720)
    end = min(730, start + r.choice([0, 1, 1, 2, 3, 5, 10]))
    cars = min(target - entries, r.choice([1, 1, 2, 3]))
    lines.append('order(%d, %d, %d, %d, %d)' % (onumber, start, end, cars, r.randint(1, N)))
    entries += cars
with open(sys.argv[2], 'w') as f:
    f.write('\n'.join(lines) + '\n')
# The rent heuristic plans a rent decision for every purchase: small problems only.
print(r.choice([0, 1, 2, 5, 20]), r.choice('ar'), r.choice('an'),
      r.choice('aaaar' if entries <= 40 else 'a'))
