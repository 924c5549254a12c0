// The host layer: bridge, own commands, facilities, event schemas, client state and draft record.
// The facility bindings are not re-exported here so that they stay files of their own.
export {
  Channel,
  NOT_INSIDE_HOST,
  invokeCommand,
  isInsideHost,
  listenToEvent,
  registerCallback,
  unregisterCallback,
  type CommandArgs,
  type EventDelivery,
  type HostIpc,
  type PageBridge,
  type ReleaseListener,
} from './bridge';
export * from './commands';
export * from './facilities';
export * from './events';
export * from './platform';
export * from './draft';
export * from './client-state';
export { LCU_EVENT, startClientStream } from './client-stream';
export { useClientState } from './use-client-state';
export type { Role } from './engine-types';
