// What a test or the soak reads about a running process from /proc: its memory, its
// open descriptors, its threads and its children. Every reader gives a neutral value
// (0, or empty) once the process is gone, so that a probe racing the end of a process
// never throws.
import fs from 'node:fs';
import fsp from 'node:fs/promises';

/** Resident memory of a process in KiB, from /proc; 0 once it is gone. */
export async function residentKiB(pid) {
  try {
    return statusFigures(await fsp.readFile(`/proc/${pid}/status`, 'utf8')).rssKiB;
  } catch {
    return 0;
  }
}

/**
 * One look at a process: resident memory (all of it, and the anonymous part, which is
 * where a heap leak shows), open descriptors, threads, and its children that still
 * run and that ended without being reaped (zombies).
 */
export function processFigures(pid) {
  let status = '';
  let fds = 0;
  try {
    status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    fds = fs.readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    // Gone: all figures read 0.
  }
  const { living, zombies } = childrenOf(pid);
  return { ...statusFigures(status), fds, children: living.length, zombies: zombies.length };
}

function statusFigures(status) {
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
  return { rssKiB: field('VmRSS'), anonKiB: field('RssAnon'), threads: field('Threads') };
}

/** The process ids of the children of `pid`, split into running ones and zombies. */
export function childrenOf(pid) {
  const living = [];
  const zombies = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    // The fields after the command name, which is in parentheses and may hold spaces:
    // the state, then the parent's id.
    const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ', 2);
    if (Number(parent) !== pid) continue;
    (state === 'Z' ? zombies : living).push(Number(name));
  }
  return { living, zombies };
}
