// The reader starter's side (imaging/picture_reader_protocol.h): a reader
// process that has loaded the decoders' libraries, reads no picture, and
// starts readers as copies of itself for the program.
#pragma once

// Serves the program's starts on `channel`. Returns only in a reader it
// started, whose channel is then `channel`; the starter itself ends when
// the program closes its end (or cannot copy itself safely: it then says
// nothing, and the program starts readers as fresh programs).
void ServeReaderStarts(int channel);
