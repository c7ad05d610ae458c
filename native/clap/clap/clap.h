#pragma once

// The CLAP plug-in interface, version 1.2.10: the entry, the plug-in and preset-discovery
// factories, the plug-in and host records, and the extensions that Korvane and its standalone
// host use.

#include "entry.h"

#include "factory/plugin-factory.h"
#include "factory/preset-discovery.h"

#include "plugin.h"
#include "plugin-features.h"
#include "host.h"
#include "universal-plugin-id.h"
#include "timestamp.h"
#include "color.h"

#include "ext/ambisonic.h"
#include "ext/audio-ports-activation.h"
#include "ext/audio-ports.h"
#include "ext/configurable-audio-ports.h"
#include "ext/context-menu.h"
#include "ext/gui.h"
#include "ext/latency.h"
#include "ext/log.h"
#include "ext/note-ports.h"
#include "ext/params.h"
#include "ext/posix-fd-support.h"
#include "ext/preset-load.h"
#include "ext/render.h"
#include "ext/state.h"
#include "ext/surround.h"
#include "ext/tail.h"
#include "ext/thread-check.h"
#include "ext/timer-support.h"
#include "ext/track-info.h"
