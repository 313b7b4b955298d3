// The JavaScript peer, timed in-process: sql-formatter's format (language
// plsql, the dialect of the logs' Oracle statements) on logged statements.
//
//   node sql_formatter_peer.mjs CORPUS MAX_BYTES REPEATS BUDGET_SECONDS
//
// Prints one JSON object, as python_peers.py does: only the formatting is
// timed, each statement is given without its log header line, and repeats
// stop early once the budget is spent (at least one always runs).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { format } from 'sql-formatter';

const HEADER_MARK = 'statement with ID';

function readStatements(path, maxBytes) {
  const text = readFileSync(path, 'latin1');
  const chunks = [];
  let current = [];
  for (const line of text.split(/(?<=\n)/)) {
    if (line.includes(HEADER_MARK) && current.length > 0) {
      chunks.push(current.join(''));
      current = [];
    }
    current.push(line);
  }
  if (current.length > 0) chunks.push(current.join(''));
  const taken = [];
  let covered = 0;
  for (const chunk of chunks) {
    if (taken.length > 0 && covered + chunk.length > maxBytes) break;
    taken.push(chunk);
    covered += chunk.length;
  }
  const withoutHeader = taken.map((chunk) => {
    const end = chunk.indexOf('\n');
    return end >= 0 && chunk.slice(0, end).includes(HEADER_MARK) ? chunk.slice(end + 1) : chunk;
  });
  return { statements: withoutHeader, covered };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const [corpus, maxBytes, repeats, budget] = process.argv.slice(2);
if (budget === undefined) {
  process.stderr.write('usage: node sql_formatter_peer.mjs CORPUS MAX_BYTES REPEATS BUDGET_SECONDS\n');
  process.exit(2);
}
const { statements, covered } = readStatements(corpus, Number(maxBytes));
const times = [];
let spent = 0;
let failed = 0;
for (let r = 0; r < Number(repeats); r++) {
  failed = 0;
  const start = performance.now();
  for (const statement of statements) {
    try {
      format(statement, { language: 'plsql' });
    } catch {
      failed++;  // counted and reported: a statement the peer cannot parse
    }
  }
  const took = (performance.now() - start) / 1000;
  times.push(took);
  spent += took;
  if (spent >= Number(budget)) break;
}
const version = createRequire(import.meta.url)('sql-formatter/package.json').version;
process.stdout.write(JSON.stringify({
  peer: 'sql-formatter', version, bytes: covered, statements: statements.length, failed,
  times, median: median(times),
}) + '\n');
