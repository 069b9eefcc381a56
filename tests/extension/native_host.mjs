// A pathmere-host process driven as the browser drives it, without a browser:
// length-prefixed JSON frames on its standard input and output. The command
// may wrap the host (unshare, prlimit, setpriv) as long as the host ends up
// with the same standard input and output.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

export function frame(body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
  const header = Buffer.alloc(4);
  header.writeUInt32LE(bytes.length);
  return Buffer.concat([header, bytes]);
}

export class NativeHost {
  constructor(command, args, env) {
    this.process = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.buffered = Buffer.alloc(0);
    this.waiting = [];
    this.errors = '';
    this.process.stdin.on('error', () => {});  // a host that ended reads no more
    this.process.stdout.on('data', (chunk) => {
      this.buffered = Buffer.concat([this.buffered, chunk]);
      this.deliver();
    });
    this.process.stderr.on('data', (chunk) => { this.errors += chunk; });
    this.exited = new Promise((resolve) => this.process.on('exit', (code, signal) =>
      resolve({ code, signal })));
  }

  deliver() {
    while (this.waiting.length && this.buffered.length >= 4) {
      const length = this.buffered.readUInt32LE(0);
      if (this.buffered.length < 4 + length) return;
      const message = JSON.parse(this.buffered.subarray(4, 4 + length).toString('utf8'));
      this.buffered = this.buffered.subarray(4 + length);
      this.waiting.shift()(message);
    }
  }

  send(message) {
    return new Promise((resolve) => {
      if (this.process.stdin.write(frame(JSON.stringify(message)))) resolve();
      else this.process.stdin.once('drain', resolve);
    });
  }

  nextMessage() {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.deliver();
    });
  }

  // The next message with the id, skipping others (navigations, errors of
  // other requests).
  async answerTo(id) {
    for (;;) {
      const message = await this.nextMessage();
      if (message.id === id) return message;
    }
  }

  // The host process's own id: the last of the wrappers' chain to exec, so
  // the pid spawned unless a wrapper forks.
  get pid() { return this.process.pid; }

  // Threads of the process now (0 once it has ended).
  threads() {
    try {
      const status = fs.readFileSync(`/proc/${this.pid}/status`, 'utf8');
      return Number(/^Threads:\s+(\d+)/m.exec(status)[1]);
    } catch (_) {
      return 0;
    }
  }

  end() {
    this.process.stdin.end();
    return this.exited;
  }
}
