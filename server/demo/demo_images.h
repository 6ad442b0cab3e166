#pragma once

#include <string>

// The demo subscriber's signature and stamp: PNG images with transparency, drawn here so that the
// demo needs no image files. A blue handwritten-looking scribble, and a round red stamp.
std::string demoSignaturePng();
std::string demoStampPng();
