"""The walk vorn_net_walk makes, through the module: every electrical net's
name and the text of one constraint. Prints the best walk in ms, of at least
five and as many as fit in half a second (at most 50).

    python3 net_walk.py DESIGN SNAPSHOT CONFIG KEY
"""
import sys
import time

import vorn


def main():
    path, snapshot, config, key = sys.argv[1:5]
    with vorn.open(path) as design:
        try:
            design.select(snapshot, config)
        except vorn.NotFoundError as e:
            sys.exit("net_walk: %s in %s" % (e, path))
        best, spent, rounds = float("inf"), 0.0, 0
        while rounds < 50 and (rounds < 5 or spent < 500):
            start = time.perf_counter()
            # Every read is made; unlike C++, nothing needs a sink to stay.
            for net in design.enets:
                name = net.name
                value = net.constraint(key)
                text = value.text if value is not None else ""
            ms = (time.perf_counter() - start) * 1000
            best, spent, rounds = min(best, ms), spent + ms, rounds + 1
    print("%.3f" % best)


if __name__ == "__main__":
    main()
