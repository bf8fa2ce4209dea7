# The README's commands. Each installs what it needs first.
.PHONY: test sanitize demo deps bench

deps:
	scripts/install-deps

test: deps
	scripts/run-tests

sanitize: deps
	scripts/run-sanitizers

demo: deps
	scripts/run-demo

bench: deps
	scripts/run-bench
