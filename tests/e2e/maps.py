"""The seven letters that the load map and the save map exchange, for the end-to-end scripts."""
LOAD = {0xA9: 0x8A, 0xAB: 0x8D, 0xAE: 0x8E, 0xB5: 0xBE, 0xB9: 0x9A, 0xBB: 0x9D, 0xBE: 0x9E}
SAVE = {v: k for k, v in LOAD.items()}
# What each byte of a file becomes when it is loaded and saved again: the load map, then the save map.
LOAD_THEN_SAVE = bytes(SAVE.get(LOAD.get(b, b), LOAD.get(b, b)) for b in range(256))
