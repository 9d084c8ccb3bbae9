// The settings' form: the game picker (the shipped games, or a game file pasted in) and the
// number of tickets, checked as they are typed.
import { $, setError } from './dom.js';
import { limits, state, whole, words } from './state.js';

export function validateTickets() {
    const tickets = whole($('tickets').value, 1, limits.tickets);
    setError('tickets-error', tickets === null ? words().badTickets : '');
    $('tickets').setAttribute('aria-invalid', tickets === null ? 'true' : 'false');
    return tickets;
}

export function fillGamePicker() {
    const picker = $('game');
    const selected = picker.value || state.settings.game;
    picker.textContent = '';
    for (const entry of state.games) {
        const option = document.createElement('option');
        option.value = entry.name;
        const title = entry.description.split(':')[0];
        option.textContent = entry.name === 'builtin' ? `${title} (builtin)` : title;
        picker.append(option);
    }
    const custom = document.createElement('option');
    custom.value = 'custom';
    custom.textContent = words().customGame;
    picker.append(custom);
    picker.value = selected;
    showGameDescription();
}

export function showGameDescription() {
    const entry = state.games.find((game) => game.name === $('game').value);
    $('game-description').textContent = entry ? entry.description : '';
}

// Shows whether the game file was refused, with the reader's line.
export function showGameError(error) {
    setError('game-error', error ? `${words().badGame} ${error}` : '');
    $('game-text').setAttribute('aria-invalid', error ? 'true' : 'false');
}
