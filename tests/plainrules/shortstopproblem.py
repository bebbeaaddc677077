#!/usr/bin/env python3
"""A random problem whose trials tend to stop short of the list's end with
shop cells they freed: every type needs maintenance after a few days of use
and stays one to three days in a shop of one or two slots, orders crowd onto
a few days, and purchases are tried over horizons of one day to the whole
year, so that cars come back into step with the base while the cells a trial
gave up lie before every later run.

    shortstopproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed * 9241 + 17)
target = int(sys.argv[3]) if len(sys.argv) > 3 else 60
N = r.choice([1, 1, 1, 2, 2, 3])
gst = r.choice([0, 0, r.randint(0, 700)])
gend = r.choice([gst, gst, min(730, gst + r.randint(0, 30)), 730])
cap = r.choice([1, 1, 1, 2])
lines = ['global (%d, %d, %d)' % (gst, gend, cap)]
for t in range(1, N + 1):
    stock = r.choice([1, 1, 2, 3, r.randint(1, 8)])
    maxbuy = r.choice([0, 1, 3, 10, 50 - stock])
    crent = r.randint(20, 300)
    fields = [t, stock, r.choice([1, 2, 3, 4, 6]), r.choice([1, 2, 2, 3]), r.choice([1, 1, cap]),
              crent, r.randint(0, 100), r.randint(0, crent), r.randint(0, 3000), r.randint(0, 5),
              r.choice([0, 1, 20, crent]), maxbuy]
    lines.append('resource(' + ','.join(str(x) for x in fields) + ')')
if N > 1 and r.random() < 0.4:
    for _ in range(r.randint(1, 4)):
        lines.append('substitution(%d, %d)' % (r.randint(1, N), r.randint(1, N)))
# A few crowded days, a few days apart, and some orders anywhere.
hot = sorted(r.randint(0, 725) for _ in range(r.randint(1, 12)))
entries = 0
onumber = 0
while entries < target:
    onumber += 1
    if r.random() < 0.8:
        start = min(730, r.choice(hot) + r.choice([0, 0, 0, 1, 2, 3]))
    else:
        start = r.randint(0, 725)
    end = min(730, start + r.choice([0, 1, 1, 2, 3, 5]))
    cars = min(target - entries, r.choice([1, 1, 1, 2, 3]))
    lines.append('order(%d, %d, %d, %d, %d)' % (onumber, start, end, cars, r.randint(1, N)))
    entries += cars
with open(sys.argv[2], 'w') as f:
    f.write('\n'.join(lines) + '\n')
# The rent heuristic plans a rent decision for every purchase: small problems only.
print(r.choice([0, 1, 2, 3, 5, 10, 20]), r.choice('ar'), r.choice('an'),
      r.choice('aaar' if entries <= 40 else 'a'))
