#!/usr/bin/env python3
"""A random problem that fills the rent search's lists to their 299-entry
limits, which the other generators' few hundred entries never reach: either
more than 299 entries the fleet cannot serve (every iteration of the rent
search is used), or a few late unserved entries behind hundreds of served
ones with a window wider than the list (every trial of an iteration is
used). Beside them: order lines of many cars, order numbers repeated on
several lines and order number 0 (which the buy decision passes over), a
type whose own and buyable cars fill all 50 positions, a shop of one slot
with long stays, types whose allowance is 0, six-digit costs over long
orders (sums past 32 bits), horizons that end on day 730, and many
substitution lines with repeats.

    fullsetproblem.py SEED FILE [ENTRIES]

Writes the problem to FILE and prints answers 3 to 6 on one line.
"""
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed)
entries = int(sys.argv[3]) if len(sys.argv) > 3 else 330
# Each problem aims at one of the two limits; aiming at both would keep the
# plain rules busy for hours.
many_unserved = r.random() < 0.5
N = r.choice([1, 2, 3, 5, 25])
gst = r.choice([0, 0, r.randint(0, 300)])
gend = r.choice([730, 730, r.randint(gst, 730)])
cap = r.choice([1, 1, 2, 10, r.randint(0, 10)])
big = r.random() < 0.5
L = ['global (%d, %d, %d)' % (gst, gend, cap)]
full = r.randint(1, N)
rare = r.randint(1, N)  # the type of the few late entries when the window is wide
for t in range(1, N + 1):
    if t == rare and not many_unserved:
        stock, maxbuy = r.choice([0, 0, 1]), r.choice([0, 1])
    elif t == full:
        # Many own cars would serve the entries meant to go unserved.
        stock = r.choice([0, 1, 2]) if many_unserved else r.choice([0, 1, 49, 50, r.randint(0, 50)])
        maxbuy = 50 - stock
    elif many_unserved:
        stock, maxbuy = r.choice([0, 0, 1, 2]), r.choice([0, 0, 1, 3])
    else:
        # Few purchases: every car bought lengthens each trial of the plain rules.
        stock = r.choice([20, 50, r.randint(5, 50)])
        maxbuy = r.choice([0, 0, min(2, 50 - stock)])
    crent = r.choice([999999, r.randint(900000, 999999)]) if big else r.randint(1, 400)
    f = [t, stock, r.choice([0, 0, 1, r.randint(1, 90)]),
         r.choice([1, 30, 90, r.randint(0, 120)]) if cap == 1 else r.randint(0, 10),
         r.choice([0, 1, 1, 2, 11]), crent, r.randint(0, 999999 if big else 60),
         r.randint(0, 999999 if big else 30), r.randint(0, 999999 if big else 9000),
         r.randint(0, 999999 if big else 9), r.randint(0, 999999 if big else 80), maxbuy]
    L.append('resource(' + ','.join(str(x) for x in f) + ')')
if r.random() < 0.8:
    for _ in range(r.choice([25, r.randint(1, 25)])):
        a = r.choice([1, full, r.randint(1, N)])
        L.append('substitution(%d, %d)' % (a, r.choice([a, full, r.randint(1, N)])))
n = 0
onum = 0
late = entries - r.randint(1, 6)  # in the wide-window case only these few go unserved
while n < entries:
    onum = r.choice([onum + 1, onum + 1, onum + 1, 0, r.randint(0, onum + 1)])
    req = min(entries - n, r.choice([1, 1, 2, 5, 40]))
    kind = r.choice([1, full, r.randint(1, N)])
    if many_unserved:
        st = r.choice([gst, gend, 730, r.randint(gst, 730), r.randint(0, 730)])
        en = min(730, st + r.choice([0, 1, 30, 730, r.randint(0, 60)]))
    elif n >= late:
        st, kind = r.randint(601, 730), rare
        en = min(730, st + r.randint(0, 60))
    else:
        st = r.randint(0, 600)
        en = min(730, st + r.randint(0, 3))
        req = min(req, late - n)
    L.append('order(%d, %d, %d, %d, %d)' % (onum, st, en, req, kind))
    n += req
open(sys.argv[2], 'w').write('\n'.join(L) + '\n')
if many_unserved:
    window = r.choice([-1, 0, 0, 1, 2])
else:
    window = r.choice([298, 299, 300, 100000])
# The rent heuristic nests a whole rent search in every purchase trial.
buy = r.choice('aaar') if many_unserved and window <= 0 else 'a'
print(window, r.choice('aaR'), r.choice('an'), buy)
