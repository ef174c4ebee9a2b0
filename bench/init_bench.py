"""Benchmark of start-up (not a test).

    /usr/bin/python3 bench/init_bench.py [--build-dir build] [--repeat 30]

init() runs inside Nuke's own start, so it must add next to nothing. For 0, 100 and 1,000
installed tool folders in a product tree of the stand-in platform it prints, as medians:

* init(): the module's start-up entry, the update check's timer armed (it never fires here);
* bare: listing the tools directory and calling nuke.pluginAddPath for each folder from Python,
  the least any start-up can do;
* outside: the outside calls init() makes (settings, the tool list twice, the tools directory,
  pluginAddPath per folder, the MAC address, the log set-up, the proxy environment), made
  directly from Python, so that init() - outside is the module's own cost;

and the ratios init/bare and init/outside.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNTS = (0, 100, 1000)
APP = None  # the Qt application: init() arms its timer only when there is one


def median_ms(run, repeat, before=None):
    times = []
    for _ in range(repeat):
        if before:
            before()
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("--repeat", type=int, default=30)
    args = parser.parse_args()

    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    for name in ("MORVEK_NO_WEB", "MORVEK_USE_LEGACY_API", "MORVEK_ROUTE"):
        os.environ.pop(name, None)
    sys.path[:0] = [os.path.join(os.path.abspath(args.build_dir), "module"), os.path.join(REPO, "standin", "host"), REPO]

    from PySide2 import QtWidgets
    global APP
    APP = QtWidgets.QApplication.instance() or QtWidgets.QApplication([sys.argv[0]])  # timers need it

    base = tempfile.mkdtemp(prefix="toklo-init-bench-")
    try:
        run(args, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def run(args, base):
    from standin import product

    trees = {}
    for count in COUNTS:
        tools = ["Tool{:04d}_v1.{}".format(i, i % 7) for i in range(count)]
        trees[count] = product.make_product(os.path.join(base, str(count)), tools=tools)
    product.use_product(trees[COUNTS[0]])

    import nuke
    import toklo.helper
    import toklo_l

    def reset():
        del nuke.PLUGIN_PATHS[:]

    print("{:>7}  {:>10}  {:>10}  {:>10}  {:>9}  {:>12}".format(
        "folders", "init ms", "bare ms", "outside ms", "init/bare", "init/outside"))
    for count in COUNTS:
        tree = trees[count]
        product.use_product(tree)
        tools_dir = tree.tools_dir

        def bare():
            for name in os.listdir(tools_dir):
                nuke.pluginAddPath(os.path.join(tools_dir, name))

        def outside():
            toklo.helper.load_settings()
            names = toklo.helper.get_tools_to_load()
            folder = toklo.helper.get_tools_dir()
            for name in names:
                nuke.pluginAddPath(os.path.normpath(os.path.join(folder, name)))
            toklo.helper.get_tools_to_load()
            mac = toklo_l.get_mac_dotted().replace("-", ":")
            toklo.helper.get_log_file(macid=mac)
            toklo.helper.proxy_set_environment_variables()

        for warm in (toklo_l.init, bare, outside):
            warm()
            reset()
        assert len(os.listdir(tools_dir)) == count
        init_ms = median_ms(toklo_l.init, args.repeat, reset)
        bare_ms = median_ms(bare, args.repeat, reset)
        outside_ms = median_ms(outside, args.repeat, reset)
        print("{:>7}  {:>10.3f}  {:>10.3f}  {:>10.3f}  {:>9.1f}  {:>12.2f}".format(
            count, init_ms, bare_ms, outside_ms, init_ms / bare_ms, init_ms / outside_ms))


if __name__ == "__main__":
    main()
