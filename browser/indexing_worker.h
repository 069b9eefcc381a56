// The hand-off of a captured page to the indexing worker, which writes the
// page's words to the page store on a thread of its own.
#pragma once

class CPageJob;

// Takes ownership of job (a null job is ignored) and returns at once; the
// caller must not touch the job afterwards. Called by page capture on the
// browser's user-interface thread. Whatever happens, the job is deleted
// exactly once: by the worker when its run ends, or at once when no worker
// can take it.
void StartIndexing(CPageJob* job);
