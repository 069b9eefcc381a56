// CPageJob (see page_job.h).
#include "browser/page_job.h"

// Copies the address; the title and the word set start empty.
CPageJob::CPageJob(std::u16string_view pageAddress) : m_pageAddress(pageAddress) {}

CPageJob::~CPageJob() = default;
