// The plug-in contract shared by the host and every plug-in module: the records that cross the
// boundary, the init records, the interfaces whose virtual operations both sides call, the exports and
// the property numbers. All types are in the namespace Korvel.
//
// Who releases what: a document, importer, exporter or extension object by its own Delete; a renderer
// by its Delete or with its parent window; an option page with the settings dialog; memory from
// IPluginObject::GetProperty by the same object's FreeMemory; values of the property exports through
// IPluginManager::Delete, which calls the module's Delete export; module texts by that export too;
// PluginInfo and ExtensionCommand records by the host, with its vectors; a factory init record by its
// own Delete, called by the module that asked for it. Every object is released before its module is
// unloaded, which happens only when the plug-in manager is deleted at exit.
//
// IsError (true for a Result code of 1024 or more) comes with Result.
#pragma once

#include "results.h"

#include "i_application.h"
#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "i_plugin_object.h"
#include "i_plugin_windows.h"
#include "i_settings.h"
#include "plugin_exports.h"
#include "plugin_records.h"
