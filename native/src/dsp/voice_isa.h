#pragma once

// The voice's code is compiled once per instruction-set path (see voice_factory.h), each copy
// in a namespace of its own inside korvane, so that the copies never meet: the build names the
// path of each copy in KORVANE_VOICE_ISA. Everything else is compiled for the baseline, the
// x86-64 instruction set every processor of the platform runs. The namespace is inline, so code
// names the voice's parts without it and gets those of the path it is compiled for.

#ifndef KORVANE_VOICE_ISA
#define KORVANE_VOICE_ISA x86_64
#endif
