#!/bin/sh
# Seeds of fuzz_loader_gif and fuzz_loader_ico: copies of the stored fixtures
# of the imaging-kit loader tests (netpbm, ImageMagick and PIL files, written
# by tests/imageio/kit_fixtures.py). Run from this folder; writes loader_gif/
# and loader_ico/.
set -eu
data=../../tests/imageio/data/kit
mkdir -p loader_gif loader_ico
rm -f loader_gif/* loader_ico/*
cp "$data"/gif/*.gif loader_gif/
cp "$data"/ico/*.ico loader_ico/
