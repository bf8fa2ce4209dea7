"""The start-up benchmark's parts; startup_bench.py beside this folder runs it.

  settings   what a run is: addresses, sizes, counts, the modes;
  network    the descriptor and page server, and the slow link;
  processes  a program's process tree read from /proc, its memory, stopping it;
  screen     the screen as the player sees it: the wait for the start page drawn;
  report     the printed figures.

The X session it runs on is the end-to-end tests' own (tests/e2e/xsession.py).
"""
