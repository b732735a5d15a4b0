#pragma once

// The workbook readers' libraries (libgsf for .xls, libzip for .xlsx), opened the first time a
// workbook is read: a run that only reads text files never loads them. The readers are compiled
// against the libraries' headers and call them through these tables.

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

namespace tallyrix {

struct TGsfFunctions {
    decltype(&::gsf_init) Init;
    decltype(&::gsf_input_memory_new) InputMemoryNew;
    decltype(&::gsf_infile_msole_new) InfileMsoleNew;
    decltype(&::gsf_infile_child_by_name) ChildByName;
    decltype(&::gsf_input_size) InputSize;
    decltype(&::gsf_input_read) InputRead;
    decltype(&::g_object_unref) ObjectUnref;
    decltype(&::g_error_free) ErrorFree;
};

struct TZipFunctions {
    decltype(&::zip_error_init) ErrorInit;
    decltype(&::zip_error_fini) ErrorFini;
    decltype(&::zip_source_buffer_create) SourceBufferCreate;
    decltype(&::zip_source_free) SourceFree;
    decltype(&::zip_open_from_source) OpenFromSource;
    decltype(&::zip_discard) Discard;
    decltype(&::zip_name_locate) NameLocate;
    decltype(&::zip_fopen_index) FopenIndex;
    decltype(&::zip_fread) Fread;
    decltype(&::zip_fclose) Fclose;
};

class TWorkbookLibraries {
public:
    TWorkbookLibraries() = delete;
    // The functions, or nullptr when the library (or one of its functions) is missing; the
    // library is opened, and libgsf initialised, on the first call. Safe from any thread.
    static const TGsfFunctions* Gsf();
    static const TZipFunctions* Zip();
};

} // namespace tallyrix
