/*
 * Binds the libgsf and libzip functions that the .xls and .xlsx readers call through. Each
 * accessor fills its table once, inside a function-local static lambda, and caches either the
 * table's address or nullptr. The library handle and the table are statics too, so the returned
 * pointer stays valid for the rest of the run.
 */
#include "sources/WorkbookLibraries.h"

#include "platform/SharedLibrary.h"

namespace tallyrix {

const TGsfFunctions* TWorkbookLibraries::Gsf() {
    // A failed bind is cached as nullptr, so it is never retried on later calls.
    static const TGsfFunctions* const functions = []() -> const TGsfFunctions* {
        // Kept open for the process's life, so the bound pointers never dangle.
        static const TSharedLibrary library({"libgsf-1.so.114", "libgsf-1.so"});
        static TGsfFunctions f{};
        // The GLib functions come from the libraries libgsf itself depends on.
        const bool bound = library.Bind(f.Init, "gsf_init") && library.Bind(f.InputMemoryNew, "gsf_input_memory_new") &&
                           library.Bind(f.InfileMsoleNew, "gsf_infile_msole_new") &&
                           library.Bind(f.ChildByName, "gsf_infile_child_by_name") &&
                           library.Bind(f.InputSize, "gsf_input_size") && library.Bind(f.InputRead, "gsf_input_read") &&
                           library.Bind(f.ObjectUnref, "g_object_unref") && library.Bind(f.ErrorFree, "g_error_free");
        // The chained && stops at the first missing symbol; one gap makes the whole table
        // unusable.
        if (!bound) return nullptr;
        // gsf_init runs exactly once, only after every symbol is bound.
        f.Init();
        return &f;
    }();
    return functions;
}

const TZipFunctions* TWorkbookLibraries::Zip() {
    static const TZipFunctions* const functions = []() -> const TZipFunctions* {
        static const TSharedLibrary library({"libzip.so.4", "libzip.so.5", "libzip.so"});
        static TZipFunctions f{};
        const bool bound =
            library.Bind(f.ErrorInit, "zip_error_init") && library.Bind(f.ErrorFini, "zip_error_fini") &&
            library.Bind(f.SourceBufferCreate, "zip_source_buffer_create") &&
            library.Bind(f.SourceFree, "zip_source_free") && library.Bind(f.OpenFromSource, "zip_open_from_source") &&
            library.Bind(f.Discard, "zip_discard") && library.Bind(f.NameLocate, "zip_name_locate") &&
            library.Bind(f.FopenIndex, "zip_fopen_index") && library.Bind(f.Fread, "zip_fread") &&
            library.Bind(f.Fclose, "zip_fclose");
        return bound ? &f : nullptr;
    }();
    return functions;
}

} // namespace tallyrix
