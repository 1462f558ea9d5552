#!/usr/bin/env bash
# The mame reader model against Debian's MAME, run headless: crafted files
# loaded into its GX4000 and its cartridge memory compared with the model's;
# and the slots of a chip image, each loaded as the cartridge it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mame_model_banks banksmith-cli
bash tests/mame/check_mame.sh build/tests/mame/mame_model_banks
bash tests/mame/check_chip.sh build/cli/banksmith-cli
