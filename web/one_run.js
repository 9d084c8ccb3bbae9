// "One run of the simulator": run 0 of the study's streams for a seed, of the tickets asked for,
// reported as the console program reports it.
import { $, setError } from './dom.js';
import { seedOf, state, words } from './state.js';

export async function playOneRun() {
    const seed = seedOf($('run-seed').value);
    setError('run-error', seed === null ? words().badSeed : '');
    if (seed === null) return;
    const message = { type: 'run', seed, tickets: state.settings.tickets };
    const value = await state.study.request('run', message);
    if (value === null) return;
    if (value.error) {
        setError('run-error', value.error);
        return;
    }
    state.run = value;
    showRun();
    showRunWords();
}

export function showRun() {
    const { run } = state;
    if (!run) return;
    const t = words();
    const join = (numbers) => (numbers && numbers.length ? numbers.join(' ') : '');
    const draw = t.drawLine(join(run.draw.winning), join(run.draw.special), join(run.draw.second));
    $('run-output').textContent = [t.runOf(run.seed), draw, '', ...run.lines].join('\n');
}

export function showRunWords() {
    $('run-words').textContent = words().runWordsFor(String(state.settings.tickets));
}
