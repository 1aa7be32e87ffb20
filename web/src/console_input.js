// What the player types, as the browser holds it (UTF-16), turned into the
// UTF-8 bytes that flagcheck reads, by the rules of a console that exchanges
// UTF-16 (src/util/windows_console_text.cpp): a surrogate pair may arrive split
// across two reads, a surrogate without its partner is invalid data, and a
// Ctrl-Z ends the read it arrives in and is dropped; what follows it in the
// same console read is the next read's.

export const CTRL_Z = "\x1A";

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

function appendUtf8(out, c) {
  if (c < 0x80) {
    out.push(c);
  } else if (c < 0x800) {
    out.push(0xc0 | (c >> 6), 0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
  } else {
    out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 0x3f), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
  }
}

// Decodes one console read after another, keeping the first half of a pair
// that the previous read ended with.
export class ConsoleInputDecoder {
  #pendingHigh = 0;

  // What the program reads from one console read, in order: the bytes of
  // each read and whether a Ctrl-Z ended it, and null, last, for invalid data.
  decode(units) {
    const reads = [];
    let bytes = [];
    for (let i = 0; i < units.length; ++i) {
      const unit = units.charCodeAt(i);
      if (this.#pendingHigh !== 0) {
        if (!isLowSurrogate(unit)) return [...reads, null];
        appendUtf8(bytes, 0x10000 + ((this.#pendingHigh - 0xd800) << 10) + (unit - 0xdc00));
        this.#pendingHigh = 0;
      } else if (unit === CTRL_Z.charCodeAt(0)) {
        reads.push({ bytes: Uint8Array.from(bytes), ctrlZ: true });
        bytes = [];
        if (i + 1 === units.length) return reads;
      } else if (isHighSurrogate(unit)) {
        this.#pendingHigh = unit;
      } else if (isLowSurrogate(unit)) {
        return [...reads, null];
      } else {
        appendUtf8(bytes, unit);
      }
    }
    return [...reads, { bytes: Uint8Array.from(bytes), ctrlZ: false }];
  }
}
