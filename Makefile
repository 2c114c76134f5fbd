# make run   build, then start zorvapp on this terminal
# make test  build (installing what is missing, as root), then every test
BUILD ?= build
SANITIZE ?= OFF
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all run test deps configure build art-png cursor-png demo-png clean

all: build

deps:
	@tools/install-deps.sh

configure:
	@cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DZORV_SANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: configure
	@cmake --build $(BUILD) --target zorvapp
	@./$(BUILD)/zorvapp

test: deps configure
	@cmake --build $(BUILD)
	@ctest --test-dir $(BUILD) --output-on-failure -j $$(nproc)

clean:
	rm -rf $(BUILD)

# Pictures to look at: the screen art, the cursor shapes, the demonstration.
art-png: build
	@tools/render-art.sh $(BUILD)

cursor-png: build
	@tools/render-cursors.sh $(BUILD)

demo-png: build
	@tools/render-demo.sh $(BUILD)
