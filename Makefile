# make run   build, then start zorvapp on this terminal
# make test  build (installing what is missing, as root), then every test
BUILD ?= build
SANITIZE ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test deps deps-program configure build clean art-png cursor-png pictures

all: build

# What the program needs; what the tests need besides. Both install as root
# and name what is missing otherwise.
deps-program:
	@tools/install-deps.sh program

deps:
	@tools/install-deps.sh test

# The generator is chosen by the script when it runs, after the tools are in.
configure:
	@tools/configure.sh $(BUILD) $(SANITIZE)

build: deps configure
	@cmake --build $(BUILD) --parallel $(JOBS)

run: deps-program configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target zorvapp
	@./$(BUILD)/zorvapp

test: deps configure
	@cmake --build $(BUILD) --parallel $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Pictures to look at: the screen art, the cursor shapes, the demonstration.
art-png: build
	@tools/render-art.sh $(BUILD)

cursor-png: build
	@tools/render-cursors.sh $(BUILD)

# The program and the cursor demonstration as the VGA shows them.
pictures: build
	@tools/render-pictures.sh $(BUILD)
