#pragma once

#include "../private/std.h"
#include "../private/macros.h"
#include "../timestamp.h"
#include "../version.h"
#include "../universal-plugin-id.h"

// Preset discovery: a host's preset browser asks this factory for providers, and each provider
// tells the host where its presets are and what each one is, without a plug-in instance.
// The presets are then loaded through the preset-load extension (ext/preset-load.h).

static const CLAP_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID[] =
   "clap.preset-discovery-factory/2";

// The last draft's id; the interface is the same.
static const CLAP_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
   "clap.preset-discovery-factory/draft-2";

#ifdef __cplusplus
extern "C" {
#endif

enum clap_preset_discovery_location_kind {
   // The location is a path on the file system: a directory or a single file.
   CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,

   // The presets live inside the plug-in's library; the location is then null.
   CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

enum clap_preset_discovery_flags {
   // Factory or sound-pack content.
   CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,

   // The user's own presets.
   CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,

   // Demo content, which may need something the user has not bought.
   CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,

   // One of the user's favourites.
   CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// The host's receiver of one location's preset metadata. The provider calls it; it is not
// thread-safe.
typedef struct clap_preset_discovery_metadata_receiver {
   void *receiver_data; // reserved for the host

   // Reports a failure to read metadata. os_error is the system's error code, or 0.
   void(CLAP_ABI *on_error)(const struct clap_preset_discovery_metadata_receiver *receiver,
                            int32_t                                               os_error,
                            const char                                           *error_message);

   // Starts one preset; every call below applies to the preset begun last. In a container
   // (a file holding several presets, or the plug-in itself) name and load_key are required.
   // The load key is the plug-in's own string for finding the preset again in
   // clap_plugin_preset_load.from_location. When this returns false, the provider stops
   // calling the receiver.
   bool(CLAP_ABI *begin_preset)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                const char                                           *name,
                                const char                                           *load_key);

   // A plug-in this preset is for.
   void(CLAP_ABI *add_plugin_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                 const clap_universal_plugin_id_t                     *plugin_id);

   // The sound pack the preset belongs to.
   void(CLAP_ABI *set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                    const char *soundpack_id);

   // clap_preset_discovery_flags; when never called, the location's flags apply.
   void(CLAP_ABI *set_flags)(const struct clap_preset_discovery_metadata_receiver *receiver,
                             uint32_t                                              flags);

   // One of the preset's creators.
   void(CLAP_ABI *add_creator)(const struct clap_preset_discovery_metadata_receiver *receiver,
                               const char                                           *creator);

   // A description of the preset.
   void(CLAP_ABI *set_description)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                   const char *description);

   // Creation and modification times, CLAP_TIMESTAMP_UNKNOWN when not known.
   void(CLAP_ABI *set_timestamps)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                  clap_timestamp creation_time,
                                  clap_timestamp modification_time);

   // A free-form feature for the browser's categories and tags ("bass", "pad", "acid", ...);
   // the plug-in feature strings (plugin-features.h) say what kind of sound it makes.
   void(CLAP_ABI *add_feature)(const struct clap_preset_discovery_metadata_receiver *receiver,
                               const char                                           *feature);

   // Any further key and value.
   void(CLAP_ABI *add_extra_info)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                  const char                                           *key,
                                  const char                                           *value);
} clap_preset_discovery_metadata_receiver_t;

// A kind of preset file.
typedef struct clap_preset_discovery_filetype {
   const char *name;
   const char *description; // optional

   // Without the dot; empty or null matches every file.
   const char *file_extension;
} clap_preset_discovery_filetype_t;

// A place holding presets.
typedef struct clap_preset_discovery_location {
   uint32_t    flags; // clap_preset_discovery_flags
   const char *name;  // the location's name
   uint32_t    kind;  // clap_preset_discovery_location_kind

   // For CLAP_PRESET_DISCOVERY_LOCATION_FILE a directory or file path; for
   // CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN null.
   const char *location;
} clap_preset_discovery_location_t;

// An installed sound pack.
typedef struct clap_preset_discovery_soundpack {
   uint32_t       flags;             // clap_preset_discovery_flags
   const char    *id;                // the pack's identifier
   const char    *name;              // the pack's name
   const char    *description;       // optional, short
   const char    *homepage_url;      // optional
   const char    *vendor;            // optional
   const char    *image_path;        // optional, an image on disk
   clap_timestamp release_timestamp; // CLAP_TIMESTAMP_UNKNOWN when not known
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor {
   clap_version_t clap_version; // initialized to CLAP_VERSION
   const char    *id;           // unique, in reverse domain order
   const char    *name;
   const char    *vendor;       // optional
} clap_preset_discovery_provider_descriptor_t;

// One provider, made by the factory for one indexer. Not thread-safe: the host uses it from
// one thread at a time.
typedef struct clap_preset_discovery_provider {
   const clap_preset_discovery_provider_descriptor_t *desc;

   void *provider_data; // reserved for the provider

   // Declares the provider's locations, file types and sound packs to the indexer.
   // Returns false when the provider cannot work.
   bool(CLAP_ABI *init)(const struct clap_preset_discovery_provider *provider);

   // Destroys the provider.
   void(CLAP_ABI *destroy)(const struct clap_preset_discovery_provider *provider);

   // Reads the metadata of one location and hands it to the receiver. Returns true on success.
   bool(CLAP_ABI *get_metadata)(const struct clap_preset_discovery_provider     *provider,
                                uint32_t                                         location_kind,
                                const char                                      *location,
                                const clap_preset_discovery_metadata_receiver_t *metadata_receiver);

   // An extension of the provider, owned by it, or null. Not before init.
   const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_provider *provider,
                                         const char                                  *extension_id);
} clap_preset_discovery_provider_t;

// The host's side of a provider. Not thread-safe.
typedef struct clap_preset_discovery_indexer {
   clap_version_t clap_version; // initialized to CLAP_VERSION
   const char    *name;         // the host's name
   const char    *vendor;       // optional
   const char    *url;          // optional
   const char    *version;      // optional

   void *indexer_data; // reserved for the host

   // Declares a preset file type; the provider must not be called back meanwhile. Returns
   // false for a file type the indexer does not accept.
   bool(CLAP_ABI *declare_filetype)(const struct clap_preset_discovery_indexer *indexer,
                                    const clap_preset_discovery_filetype_t     *filetype);

   // Declares a location; the provider must not be called back meanwhile. Returns false for
   // a location the indexer does not accept.
   bool(CLAP_ABI *declare_location)(const struct clap_preset_discovery_indexer *indexer,
                                    const clap_preset_discovery_location_t     *location);

   // Declares a sound pack; the provider must not be called back meanwhile. Returns false for
   // a sound pack the indexer does not accept.
   bool(CLAP_ABI *declare_soundpack)(const struct clap_preset_discovery_indexer *indexer,
                                     const clap_preset_discovery_soundpack_t    *soundpack);

   // An extension of the indexer, owned by it, or null. From the provider's init on.
   const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_indexer *indexer,
                                         const char                                 *extension_id);
} clap_preset_discovery_indexer_t;

// Every function of the factory is thread-safe; hosts index presets in background threads or
// processes.
typedef struct clap_preset_discovery_factory {
   // Number of providers.
   // [thread-safe]
   uint32_t(CLAP_ABI *count)(const struct clap_preset_discovery_factory *factory);

   // The descriptor of the provider at index, or null. It is not freed by the host.
   // [thread-safe]
   const clap_preset_discovery_provider_descriptor_t *(CLAP_ABI *get_descriptor)(
      const struct clap_preset_discovery_factory *factory, uint32_t index);

   // Creates a provider by its id, or returns null. The host frees it with its destroy. The
   // provider does not call the indexer before the host calls its init.
   // [thread-safe]
   const clap_preset_discovery_provider_t *(CLAP_ABI *create)(
      const struct clap_preset_discovery_factory *factory,
      const clap_preset_discovery_indexer_t      *indexer,
      const char                                 *provider_id);
} clap_preset_discovery_factory_t;

#ifdef __cplusplus
}
#endif
