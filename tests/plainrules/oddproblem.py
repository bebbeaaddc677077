#!/usr/bin/env python3
"""A random problem with what fleetgen leaves out: repeated and zero order
numbers, orders of no days, before the horizon or after it, a horizon that
starts late or ends before it starts, types without cars, shops of up to ten
slots, stays of no days, types that need more free slots than the shop has,
repeated substitutions, CRLF line ends, fillers other than a blank, and
sometimes a line the planner must refuse.

    oddproblem.py SEED FILE [MAX_ORDER_LINES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed)
N = r.randint(1, 5)
gst = r.choice([0, 0, 0, r.randint(0, 60)])
gend = r.choice([r.randint(gst, gst + 120), r.randint(0, 200), 730])
cap = r.choice([0, 1, 2, 3, 4, 5, 6, 10, r.randint(0, 10)])
L = []
sep = r.choice([', ', ', ', ',\t', ',x'])
L.append('global (%d%s%d%s%d)' % (gst, sep, gend, sep, cap))
big = r.random() < 0.15
for t in range(1, N + 1):
    stock = r.randint(0, 6)
    maxbuy = r.choice([0, 0, 1, 2, 3, r.randint(0, 10)])
    f = [t, stock, r.choice([0, r.randint(1, 40)]), r.choice([0, 1, 2, 3, 5, r.randint(0, 20)]),
         r.choice([0, 1, 1, 2, 3, 7]), r.randint(0, 99999 if big else 120), r.randint(0, 50),
         r.randint(0, 20), r.randint(0, 999999 if big else 3000), r.randint(0, 9), r.randint(0, 60), maxbuy]
    j = r.choice([',', ', ', ','])
    L.append('resource(' + j.join(str(x) for x in f) + ')')
if r.random() < 0.6:
    for _ in range(r.randint(1, 6)):
        L.append('substitution(%d, %d)' % (r.randint(1, N), r.randint(1, N)))
lines = r.randint(1, int(sys.argv[3]) if len(sys.argv) > 3 else 30)
onum = 0
for _ in range(lines):
    onum = r.choice([onum + 1, onum + 1, onum + 1, r.randint(0, onum + 1), 0 if r.random() < 0.05 else onum + 1])
    st = r.choice([r.randint(0, max(gend, 1)), r.randint(0, 60), r.randint(0, 730)])
    en = min(730, st + r.choice([0, 1, 2, 5, 10, 20, r.randint(0, 80)]))
    req = r.choice([1, 1, 1, 2, 3, 0])
    L.append('order(%d, %d, %d, %d, %d)' % (onum, st, en, req, r.randint(1, N)))
if r.random() < 0.1:
    k = r.randrange(len(L))
    L[k] = r.choice([L[k][:-3] + ')', L[k].replace(')', '1234567)'), L[k][:r.randint(0, 12)],
                     L[k].replace(', 1)', ', %d)' % (N + 1)), L[k] + ' ' * 260])
if r.random() < 0.03:
    L.append('order(%d, 5, 731, 1, 1)' % (onum + 1))
text = '\n'.join(L) + r.choice(['\n', '\n', '', '\n\njunk(1, 2)\n'])
if r.random() < 0.2:
    text = text.replace('\n', '\r\n')
open(sys.argv[2], 'w', newline='').write(text)
w = r.choice([-1, 0, 1, 2, 3, 5, 8, 300])
print(w, r.choice('arRx'), r.choice('anAy'), r.choice('arRx'))
