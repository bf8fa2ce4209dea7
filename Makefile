# The README's commands. Each installs what it needs first.
.PHONY: test test-current-qt sanitize demo deps bench

deps:
	scripts/install-deps

test: deps
	scripts/run-tests

# Installs what it needs itself: only debootstrap, on the host.
test-current-qt:
	scripts/test-current-qt

sanitize: deps
	scripts/run-sanitizers

demo: deps
	scripts/run-demo

bench: deps
	scripts/run-bench
