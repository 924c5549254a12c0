// The one place where the host layer takes names from the draft engine, so that a move of the
// engine's modules changes only this file.
export { ROLES, isRole, type Role, type Draft as EngineDraft } from '../engine/index';
