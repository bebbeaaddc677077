#!/usr/bin/env python3
"""A random problem near the model's limits, where oddproblem.py stays small:
up to 25 types of up to 50 cars, purchases up to the 50-car limit, shops of
up to ten slots with types needing from none to more than every slot, up to
25 substitution lines (repeated, chained, onto themselves), so that an entry
can have hundreds of candidates, and orders on the horizon's first and last
days.

    wideproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed)
entries = int(sys.argv[3]) if len(sys.argv) > 3 else 80
N = r.choice([1, 2, 3, 5, 8, 25])
gst = r.choice([0, 0, r.randint(0, 700)])
gend = r.choice([730, r.randint(gst, 730)])
cap = r.choice([1, 4, 5, 10, r.randint(0, 10)])
L = ['global (%d, %d, %d)' % (gst, gend, cap)]
for t in range(1, N + 1):
    stock = r.choice([0, 1, 50, r.randint(0, 50)])
    maxbuy = r.choice([0, 50 - stock, r.randint(0, 50 - stock)])
    f = [t, stock, r.choice([0, 1, r.randint(1, 60)]), r.choice([0, 1, r.randint(1, 8)]),
         r.choice([0, 1, 4, 5, 10, 11]), r.randint(0, 300), r.randint(0, 50), r.randint(0, 30),
         r.randint(0, 5000), r.randint(0, 9), r.randint(0, 60), maxbuy]
    L.append('resource(' + ','.join(str(x) for x in f) + ')')
if N > 1 or r.random() < 0.5:
    for _ in range(r.choice([1, 6, 25, r.randint(1, 25)])):
        a = r.choice([1, r.randint(1, N)])
        L.append('substitution(%d, %d)' % (a, r.choice([a, r.randint(1, N)])))
n = 0
onum = 0
while n < entries:
    onum = r.choice([onum + 1, onum + 1, r.randint(0, onum + 1)])
    st = r.choice([gst, gend, r.randint(gst, gend), r.randint(0, 730)])
    en = min(730, st + r.choice([0, 1, 2, 5, r.randint(0, 40)]))
    req = min(entries - n, r.choice([1, 1, 2, 3, 7]))
    L.append('order(%d, %d, %d, %d, %d)' % (onum, st, en, req, r.choice([1, r.randint(1, N)])))
    n += req
open(sys.argv[2], 'w').write('\n'.join(L) + '\n')
print(r.choice([-1, 0, 1, 2, 3, 300]), r.choice('arR'), r.choice('an'), r.choice('ar'))
