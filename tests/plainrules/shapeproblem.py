#!/usr/bin/env python3
"""A random problem of a chosen shape, written from the file format alone:
each seed mixes a few shapes that the other generators seldom make.

  crowd    many entries of zero or one day on the same few days
  gaps     bursts of orders far apart, cars that come back with little
           allowance left, so stays are booked across long idle stretches
  subs     every type may be served by another (chains, cycles, repeats)
  big      order lines of many cars, some order numbers on several lines
  fullshop a shop of one or two slots that the types' stays nearly fill
           (long stays, slots needed at or above the shop's size)
  lastday  cheap purchases and orders on and after the horizon's last day

    shapeproblem.py SEED FILE [ENTRIES] [SHAPES]

SHAPES is a comma-separated list of the names above (default: a random mix).
Writes the problem to FILE and prints answers 3 to 6 on one line, the letters
in either case and now and then one outside a/r/n.
"""
import random
import sys

SHAPES = ('crowd', 'gaps', 'subs', 'big', 'fullshop', 'lastday')

seed = int(sys.argv[1])
r = random.Random(seed * 7919 + 17)
entries = int(sys.argv[3]) if len(sys.argv) > 3 else 120
if len(sys.argv) > 4:
    shapes = set(sys.argv[4].split(','))
    unknown = shapes - set(SHAPES)
    if unknown:
        sys.exit('shapeproblem.py: no shape called %s.' % ', '.join(sorted(unknown)))
else:
    shapes = set(r.sample(SHAPES, r.randint(1, 3)))
# The answers come first, so that a smaller problem of the same seed keeps them.
window = r.choice([-3, 0, 1, 1, 2, 3, 5, 9, 40, 500])
search = r.choice('aarRx')
subst = r.choice('aaAnny')
buy = r.choice('aaArRx')

ntypes = r.choice([1, 2, 3, 4, 6]) if 'subs' not in shapes else r.choice([2, 3, 5, 8])
if 'lastday' in shapes:
    gst = r.choice([0, r.randint(0, 300)])
    gend = r.randint(max(gst, 100), 729)
else:
    gst = r.choice([0, 0, r.randint(0, 200)])
    gend = r.choice([730, r.randint(gst + 30, 730)])
if 'fullshop' in shapes:
    cap = r.choice([1, 1, 2])
else:
    cap = r.choice([0, 1, 2, 3, 5, 10])

types = []
for t in range(1, ntypes + 1):
    stock = r.choice([1, 2, 3, 5, 8, 12])
    maxbuy = 0
    if 'lastday' in shapes or r.random() < 0.3:
        maxbuy = r.choice([1, 2, 5, 50 - stock, r.randint(0, 50 - stock)])
    if 'fullshop' in shapes:
        utime = r.randint(1, 6)
        mtime = r.randint(3, 12)
        mcap = r.choice([cap, cap, cap + 1, 1, 0])
    elif 'gaps' in shapes:
        utime = r.randint(2, 15)
        mtime = r.randint(1, 20)
        mcap = r.choice([0, 1, cap])
    else:
        utime = r.choice([0, 1, r.randint(1, 40)])
        mtime = r.choice([0, 1, r.randint(1, 6)])
        mcap = r.choice([0, 1, r.randint(0, 11)])
    crent = r.choice([r.randint(0, 80), r.randint(20, 200)])
    cafix = r.randint(0, 40)
    catd = r.randint(0, 25)
    if 'lastday' in shapes:
        cbuy = r.choice([0, 1, r.randint(0, 60)])
        cstock = r.choice([0, 1, r.randint(0, 5)])
    else:
        cbuy = r.randint(0, 3000)
        cstock = r.randint(0, 8)
    cmaint = r.choice([0, r.randint(0, 50)])
    types.append([t, stock, utime, mtime, mcap, crent, cafix, catd, cbuy, cstock, cmaint,
                  maxbuy])

lines = ['global (%d, %d, %d)' % (gst, gend, cap)]
for f in types:
    # Resource fields need no blank after a comma; write both forms.
    sep = ', ' if r.random() < 0.5 else ','
    lines.append('resource(' + sep.join(str(x) for x in f) + ')')

subs = []
if 'subs' in shapes:
    order = list(range(1, ntypes + 1))
    r.shuffle(order)
    for a, b in zip(order, order[1:] + order[:1]):  # a cycle over every type
        subs.append((a, b))
    while len(subs) < 25 and r.random() < 0.6:
        a = r.randint(1, ntypes)
        subs.append(r.choice([(a, r.randint(1, ntypes)), subs[0], (a, a)]))
elif ntypes > 1 and r.random() < 0.4:
    for _ in range(r.randint(1, 4)):
        subs.append((r.randint(1, ntypes), r.randint(1, ntypes)))
for a, b in subs[:25]:
    lines.append('substitution(%d, %d)' % (a, b))

# Days on which orders crowd, or the bursts of the gaps shape.
if 'gaps' in shapes:
    hot = sorted(r.sample(range(gst, gend + 1), min(r.randint(2, 5), gend - gst + 1)))
else:
    hot = sorted(r.sample(range(gst, gend + 1), min(r.randint(1, 4), gend - gst + 1)))


def startday():
    if 'lastday' in shapes and r.random() < 0.3:
        return r.choice([gend, gend, min(730, gend + r.randint(0, 5)), r.randint(gend, 730)])
    if 'crowd' in shapes and r.random() < 0.6:
        return r.choice(hot)
    if 'gaps' in shapes and r.random() < 0.8:
        return min(730, r.choice(hot) + r.randint(0, 6))
    return r.randint(gst, gend)


def length():
    if 'crowd' in shapes and r.random() < 0.7:
        return r.choice([0, 1])
    if 'fullshop' in shapes:
        return r.randint(2, 12)
    return r.choice([0, 1, 2, 3, r.randint(1, 30)])


orders = []
n = 0
onum = 100
while n < entries:
    if 'big' in shapes and orders and r.random() < 0.2:
        o = r.choice(orders)[0]  # an order number on several lines
    else:
        onum += r.choice([1, 1, 1, 2, 9])
        o = onum
    st = startday()
    en = min(730, st + length())
    if 'big' in shapes and r.random() < 0.4:
        req = r.choice([5, 10, 20, 40])
    else:
        req = r.choice([1, 1, 1, 2, 3])
    req = min(req, entries - n)
    if r.random() < 0.03:
        req = 0  # a line that asks for no car
    orders.append((o, st, en, req, r.randint(1, ntypes)))
    n += req
if sum(x[3] for x in orders) == 0:
    orders.append((onum + 1, gst, gst, 1, 1))
for o in orders:
    lines.append('order(%d, %d, %d, %d, %d)' % o)

ending = '\n' if r.random() < 0.8 else '\n\nthese lines follow the empty one and are not read\n'
with open(sys.argv[2], 'w') as f:
    f.write('\n'.join(lines) + ending)

print(window, search, subst, buy)
