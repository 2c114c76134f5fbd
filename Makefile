# make run   build, then start zorvapp on this terminal
# make test  build (installing what is missing, as root), then every test
# make door  the door and the inbox reader; make window  the window
# make deb   the Debian packages in $(BUILD)/deb
BUILD ?= build
SANITIZE ?= OFF
# WERROR=ON: compiler warnings are errors (CI builds so).
WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run run-window door window deb test tidy deps deps-program deps-window deps-web configure build clean web serve art-png cursor-png pictures dos

all: build

# What the program needs; what the tests need besides. Both install as root
# and name what is missing otherwise.
deps-program:
	@tools/install-deps.sh program

deps-window:
	@tools/install-deps.sh window

deps:
	@tools/install-deps.sh test

deps-web:
	@tools/install-deps.sh web

# The generator is chosen by the script when it runs, after the tools are in.
configure:
	@tools/configure.sh $(BUILD) $(SANITIZE) $(WERROR)

build: deps configure
	@cmake --build $(BUILD) --parallel $(JOBS)

run: deps-program configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target zorvapp
	@./$(BUILD)/zorvapp

# The same program in a desktop window (SDL2), shown as the VGA shows it.
run-window: deps-window configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target zorvapp-window
	@./$(BUILD)/zorvapp-window

# The door (zorvapp-door, beside the zorvapp it starts) and the staff's
# zorvapp-inbox (docs/door.md).
door: deps-program configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target zorvapp zorvapp-door zorvapp-inbox

window: deps-window configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target zorvapp-window

# The Debian packages zorvapp, zorvapp-window and zorvapp-door (debian/),
# built from a copy of the tree, with lintian's findings.
deb:
	@tools/install-deps.sh deb
	@tools/build-deb.sh $(BUILD)/deb

test: deps configure
	@cmake --build $(BUILD) --parallel $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# clang-tidy (.clang-tidy) on the product folders, from the build's
# compile_commands.json; fails on any finding.
TIDY_FOLDERS = app|mouse|platform|door
tidy: configure
	@command -v run-clang-tidy >/dev/null 2>&1 || { echo "clang-tidy is not installed (Debian package clang-tidy)" >&2; exit 1; }
	@run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) '^$(CURDIR)/($(TIDY_FOLDERS))/'

clean:
	rm -rf $(BUILD)

# The web page, a static site in $(BUILD)/web (index.html, zorvapp.js,
# zorvapp.wasm), built with emscripten; make serve shows it on this machine.
WEB_PORT ?= 8000
web: deps-web configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target embed_art embed_font
	@tools/build-web.sh $(BUILD)

serve: web
	@echo "serving $(BUILD)/web on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	@cd $(BUILD)/web && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The program for DOS: $(BUILD)/dos/ZORVAPP.COM, built with clang's 16-bit
# output and binutils' ld (Debian's clang and binutils), apart from the
# build above.
dos:
	@tools/build-dos.sh $(BUILD)

# Pictures to look at: the screen art, the cursor shapes, the demonstration.
art-png: build
	@tools/render-art.sh $(BUILD)

cursor-png: build
	@tools/render-cursors.sh $(BUILD)

# The program and the cursor demonstration as the VGA shows them.
pictures: build
	@tools/render-pictures.sh $(BUILD)
