// The rich text of grid cells through its reader and writer.
//
// Input: a cell text. It is read; whatever the reader makes of it is written and read again.
// Invariants: the reader never reads past its input; a written text always reads, to the same runs.

#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    components::TRichText rich;
    components::ReadRichText(std::string_view(text.data(), text.size()), rich);
    (void)components::RichTextToPlain(text);
    const std::string written = components::WriteRichText(rich);
    components::TRichText again;
    FUZZ_CHECK(components::ReadRichText(written, again));
    FUZZ_CHECK(again.Runs.size() == rich.Runs.size());
    for (std::size_t i = 0; i < rich.Runs.size(); ++i) {
        FUZZ_CHECK(again.Runs[i].Text == rich.Runs[i].Text);
        FUZZ_CHECK(again.Runs[i].SameFormat(rich.Runs[i]));
    }
    return 0;
}
