// The memory files a picture reader writes its pictures into. The program
// makes them, sizes them and seals them against any change of their size,
// and grants one when the reader, its picture decoded, asks for it with the
// picture's size (ROWS, imaging/picture_reader_protocol.h): the size is
// checked against what the header announced and the load's bounds first.
// So the reader makes no memory that its data limit does not count, and the
// program maps no more than the picture it checked, whatever the reader
// does. A picture up to kKeptHandOverBytes goes into the file the program
// keeps with its reader (ClHandOverView: made, or grown, when a picture
// needs more), a larger one into a file of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/isolated_load.h"
#include "imaging/picture_reader_pool.h"
#include "imaging/picture_reader_protocol.h"

// The rows a reader was granted a file for, until its picture arrives.
struct ClGrantedRows {
  bool granted = false;
  ClPictureReply rows{};  // the size it asked for
  int file = -1;          // a file of the picture's own, larger than the kept one is made
  size_t bytes = 0;       // pitch x height
  bool noMemory = false;  // set when the program had no memory for the file or its view
};

// Checks the size the reader asks for (`rows`, a ROWS reply) and sends it
// the file to write the rows into: false when the size is refused (more
// pixels than the header announced, the program knows the input holds
// (`mostPixels`) or the load allows, a pitch other than the decoder's) or
// there is no memory for the file (`noMemory` is set).
bool GrantRows(const ClPictureReply& rows, uint64_t announced, uint64_t mostPixels, const ClIsolatedLoad& load,
               ClReaderProcess& reader, ClGrantedRows* granted);

// The picture of a PICTURE reply, from the file granted for it: false when
// nothing was granted, the reply is not of the size granted, or its file
// cannot be mapped (`noMemory` is set). Closes what was granted; the
// reader's kept file goes to the picture when the rows are in it.
bool TakeGrantedPicture(const ClPictureReply& reply, const ClIsolatedLoad& load, ClReaderProcess& reader,
                        ClGrantedRows* granted, ClReaderPicture* picture);

// Closes a file granted for a picture that did not come.
void DropGrantedRows(ClGrantedRows* granted);

// Makes the reader's kept file `bytes` long and maps it, its pages made
// now, before the reader asks: the first picture of that size costs no
// more than the next. False when there is no memory for it.
bool PrepareKeptHandOver(ClReaderProcess& reader, size_t bytes);

// Grants the reader its kept file unasked, while it waits for its request,
// so it clears and maps the file now rather than for its picture (the file
// may hold the picture of a reader before it). False when there is no
// kept file to grant or it could not be sent.
bool GrantKeptHandOver(ClReaderProcess& reader);
