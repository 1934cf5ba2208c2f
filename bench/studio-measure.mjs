// What bench/studio-bench.mjs measures from outside the page: the CPU time
// of a process tree and the resident memory of processes, from /proc, and
// the native Linux saver's program plus X server CPU per frame under Xvfb.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const kTicksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;

function processes() {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      found.push({ pid: Number(name), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

function treeOf(root, all) {
  const inTree = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of all) {
      if (!inTree.has(p.pid) && inTree.has(p.ppid)) {
        inTree.add(p.pid);
        grew = true;
      }
    }
  }
  return all.filter((p) => inTree.has(p.pid));
}

/** CPU seconds used so far by a process and all its descendants (living ones). */
export function treeCpuSeconds(root) {
  return treeOf(root, processes()).reduce((sum, p) => sum + p.ticks, 0) / kTicksPerSecond;
}

/** The pids of a process tree whose command line contains text. */
export function treePids(root, text = '') {
  return treeOf(root, processes()).map((p) => p.pid).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(text);
    } catch {
      return false;
    }
  });
}

/** Resident bytes of the processes (those gone count 0). */
export function residentBytes(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const found = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
      if (found) total += Number(found[1]) * 1024;
    } catch {
      // gone
    }
  }
  return total;
}

function runCollectingCpu(program, args, env) {
  // The shell's `times` gives its children's user and system time.
  return new Promise((resolve, reject) => {
    const child = spawn('bash', ['-c', '"$@" >/dev/null 2>&1; status=$?; times; exit $status', 'bash', program, ...args],
      { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.on('exit', (code) => {
      const lines = output.trim().split('\n');
      const seconds = (lines[1] ?? '').split(' ').map((t) => {
        const m = t.match(/(\d+)m([\d.]+)s/);
        return m ? Number(m[1]) * 60 + Number(m[2]) : 0;
      });
      if (code !== 0) reject(new Error(`${program} ${args.join(' ')} ended with ${code}`));
      else resolve(seconds.reduce((a, b) => a + b, 0));
    });
  });
}

/**
 * The saver's program plus X server CPU per frame at width x height,
 * full screen and stretched under a fresh Xvfb: a run of 3 + frames frames
 * against one of 3, so that starting and ending cancel out.
 */
export async function saverCpuPerFrameMs(saver, scene, { width = 1920, height = 1080, frames = 312 } = {}) {
  const work = mkdtempSync(join(tmpdir(), 'qx-studio-bench-x-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const display = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
    });
    const env = { ...process.env, DISPLAY: `:${display}` };
    const once = async (count) => {
      const serverBefore = treeCpuSeconds(xvfb.pid);
      const program = await runCollectingCpu(saver, ['--scene', scene, '--stretch', '--no-proportional', '--no-sound',
        '--frames', String(count)], env);
      return program + treeCpuSeconds(xvfb.pid) - serverBefore;
    };
    await once(3); // warms the file cache
    const samples = [];
    for (let i = 0; i < 3; ++i) samples.push(((await once(3 + frames)) - (await once(3))) * 1000 / frames);
    samples.sort((a, b) => a - b);
    return samples[1];
  } finally {
    xvfb.kill();
    rmSync(work, { recursive: true, force: true });
  }
}
