"""The walk vorn_net_walk makes, through the module: every electrical net's
name and the text of one constraint. Prints the best of three walks in ms.

    python3 net_walk.py DESIGN SNAPSHOT CONFIG KEY
"""
import sys
import time

import vorn


def main():
    path, snapshot, config, key = sys.argv[1:5]
    with vorn.open(path) as design:
        if not design.select(snapshot, config):
            sys.exit("net_walk: no %s/%s in %s" % (snapshot, config, path))
        best = float("inf")
        sink = 0
        for _ in range(3):
            start = time.perf_counter()
            for net in design.enets:
                sink += len(net.name)
                value = net.constraint(key)
                if value is not None:
                    sink += len(value.text)
            best = min(best, (time.perf_counter() - start) * 1000)
    print("%.3f" % best)


if __name__ == "__main__":
    main()
