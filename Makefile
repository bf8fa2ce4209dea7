# The two commands of the README. Each installs what it needs first.
.PHONY: test demo deps bench

deps:
	scripts/install-deps

test: deps
	scripts/run-tests

demo: deps
	scripts/run-demo

bench: deps
	scripts/run-bench
