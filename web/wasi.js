// The WASI (preview 1) host of the page: the calls softbody-web.wasm
// imports and no more.  Standard output and error go to a callback; the
// demo's data files are a read-only directory preopened as ".", so the
// program's fopen("cubeh.ent") finds them; proc_exit throws ExitStatus,
// which unwinds the call into the module that led to it.

const ERRNO = {
  SUCCESS: 0,
  BADF: 8,
  INVAL: 28,
  ISDIR: 31,
  NOENT: 44,
  NOSYS: 52,
  NOTDIR: 54,
  ROFS: 69,
  SPIPE: 70,
};

const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const FDFLAGS_APPEND = 1;
const RIGHTS_FD_WRITE = 1n << 6n;
const ALL_RIGHTS = (1n << 64n) - 1n;
const PREOPEN_FD = 3;
const PREOPEN_NAME = '.';

// The program called proc_exit: the status it ended with.
export class ExitStatus extends Error {
  constructor(code) {
    super(`the program ended with status ${code}`);
    this.name = 'ExitStatus';
    this.code = code;
  }
}

// files: a Map of name -> Uint8Array (the directory's contents).
// output(fd, bytes): what the program writes to standard output (1) and
// standard error (2).
export function createWasi({ files, output }) {
  let memory = null;
  const open = new Map();  // fd -> { kind: 'file', data, position } | { kind: 'dir' }
  open.set(PREOPEN_FD, { kind: 'dir' });
  let nextFd = PREOPEN_FD + 1;

  const view = () => new DataView(memory.buffer);
  const bytes = (ptr, len) => new Uint8Array(memory.buffer, ptr, len);
  const text = (ptr, len) => new TextDecoder().decode(bytes(ptr, len).slice());

  // The directory holds its files and nothing below them.
  const lookup = (dirFd, ptr, len) => {
    const entry = open.get(dirFd);
    if (entry === undefined) return { errno: ERRNO.BADF };
    if (entry.kind !== 'dir') return { errno: ERRNO.NOTDIR };
    const name = text(ptr, len).replace(/^(\.\/)+/, '');
    if (name === '' || name === '.') return { dir: true };
    const data = files.get(name);
    return data === undefined ? { errno: ERRNO.NOENT } : { data };
  };

  const writeFilestat = (ptr, type, size) => {
    const v = view();
    for (let i = 0; i < 64; i += 8) v.setBigUint64(ptr + i, 0n, true);
    v.setUint8(ptr + 16, type);
    v.setBigUint64(ptr + 24, 1n, true);
    v.setBigUint64(ptr + 32, BigInt(size), true);
  };

  const iovecs = (ptr, count) => {
    const v = view();
    const list = [];
    for (let i = 0; i < count; i++) {
      list.push([v.getUint32(ptr + i * 8, true), v.getUint32(ptr + i * 8 + 4, true)]);
    }
    return list;
  };

  const calls = {
    environ_sizes_get(countPtr, sizePtr) {
      view().setUint32(countPtr, 0, true);
      view().setUint32(sizePtr, 0, true);
      return ERRNO.SUCCESS;
    },
    environ_get() {
      return ERRNO.SUCCESS;
    },
    fd_prestat_get(fd, ptr) {
      if (fd !== PREOPEN_FD) return ERRNO.BADF;
      view().setUint32(ptr, 0, true);  // a directory
      view().setUint32(ptr + 4, PREOPEN_NAME.length, true);
      return ERRNO.SUCCESS;
    },
    fd_prestat_dir_name(fd, ptr, len) {
      if (fd !== PREOPEN_FD) return ERRNO.BADF;
      bytes(ptr, len).set(new TextEncoder().encode(PREOPEN_NAME).subarray(0, len));
      return ERRNO.SUCCESS;
    },
    fd_fdstat_get(fd, ptr) {
      let type;
      if (fd <= 2) type = FILETYPE.CHARACTER_DEVICE;
      else if (open.has(fd)) type = open.get(fd).kind === 'dir' ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE;
      else return ERRNO.BADF;
      const v = view();
      v.setUint8(ptr, type);
      v.setUint16(ptr + 2, 0, true);
      v.setBigUint64(ptr + 8, ALL_RIGHTS, true);
      v.setBigUint64(ptr + 16, ALL_RIGHTS, true);
      return ERRNO.SUCCESS;
    },
    fd_fdstat_set_flags(fd) {
      return fd <= 2 || open.has(fd) ? ERRNO.SUCCESS : ERRNO.BADF;
    },
    path_filestat_get(dirFd, lookupFlags, ptr, len, statPtr) {
      const found = lookup(dirFd, ptr, len);
      if (found.errno !== undefined) return found.errno;
      if (found.dir) writeFilestat(statPtr, FILETYPE.DIRECTORY, 0);
      else writeFilestat(statPtr, FILETYPE.REGULAR_FILE, found.data.length);
      return ERRNO.SUCCESS;
    },
    path_open(dirFd, lookupFlags, ptr, len, oflags, rightsBase, rightsInheriting, fdflags, fdPtr) {
      const found = lookup(dirFd, ptr, len);
      const writing = (oflags & (OFLAGS.CREAT | OFLAGS.TRUNC)) !== 0 || (fdflags & FDFLAGS_APPEND) !== 0 ||
        (BigInt.asUintN(64, rightsBase) & RIGHTS_FD_WRITE) !== 0n;
      if (found.errno !== undefined) return writing && found.errno === ERRNO.NOENT ? ERRNO.ROFS : found.errno;
      if (writing) return found.dir ? ERRNO.ISDIR : ERRNO.ROFS;
      if ((oflags & OFLAGS.DIRECTORY) !== 0 && !found.dir) return ERRNO.NOTDIR;
      const fd = nextFd++;
      open.set(fd, found.dir ? { kind: 'dir' } : { kind: 'file', data: found.data, position: 0 });
      view().setUint32(fdPtr, fd, true);
      return ERRNO.SUCCESS;
    },
    fd_read(fd, iovs, count, nreadPtr) {
      const entry = open.get(fd);
      let total = 0;
      if (fd === 0) {
        // Standard input is empty.
      } else if (entry === undefined) {
        return ERRNO.BADF;
      } else if (entry.kind === 'dir') {
        return ERRNO.ISDIR;
      } else {
        for (const [ptr, len] of iovecs(iovs, count)) {
          const chunk = entry.data.subarray(entry.position, entry.position + len);
          bytes(ptr, chunk.length).set(chunk);
          entry.position += chunk.length;
          total += chunk.length;
          if (chunk.length < len) break;
        }
      }
      view().setUint32(nreadPtr, total, true);
      return ERRNO.SUCCESS;
    },
    fd_seek(fd, offset, whence, newOffsetPtr) {
      const entry = open.get(fd);
      if (fd <= 2) return ERRNO.SPIPE;
      if (entry === undefined) return ERRNO.BADF;
      if (entry.kind === 'dir') return ERRNO.ISDIR;
      const base = [0, entry.position, entry.data.length][whence];
      if (base === undefined) return ERRNO.INVAL;
      const position = BigInt(base) + BigInt(offset);
      if (position < 0n) return ERRNO.INVAL;
      entry.position = Number(position);
      view().setBigUint64(newOffsetPtr, position, true);
      return ERRNO.SUCCESS;
    },
    fd_write(fd, iovs, count, nwrittenPtr) {
      // The data files are read-only; nothing else is open for writing.
      if (fd !== 1 && fd !== 2) return ERRNO.BADF;
      let total = 0;
      for (const [ptr, len] of iovecs(iovs, count)) {
        if (len > 0) output(fd, bytes(ptr, len).slice());
        total += len;
      }
      view().setUint32(nwrittenPtr, total, true);
      return ERRNO.SUCCESS;
    },
    fd_close(fd) {
      if (fd <= 2) return ERRNO.SUCCESS;
      if (fd === PREOPEN_FD || !open.has(fd)) return ERRNO.BADF;
      open.delete(fd);
      return ERRNO.SUCCESS;
    },
    proc_exit(code) {
      throw new ExitStatus(code);
    },
  };

  // Anything else the module might import answers "not supported".
  const imports = new Proxy(calls, {
    get: (target, name) => (name in target ? target[name] : () => ERRNO.NOSYS),
  });

  return {
    imports: { wasi_snapshot_preview1: imports },
    setMemory(m) {
      memory = m;
    },
  };
}
