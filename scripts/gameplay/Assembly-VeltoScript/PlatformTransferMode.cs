// What a character keeps of a moving platform's motion once it leaves it.
public enum PlatformTransferMode
{
    // Leaving a platform keeps nothing of its motion.
    NoTransfer = 0,
    // The platform's velocity is added once on jumping or walking off.
    TransferOnLeave = 1,
    // As TransferOnLeave, and the carried velocity stays part of the desired
    // velocity until the next floor contact clears it.
    TransferAlways = 2,
    // The character follows the platform's motion even in the air.
    StickToPlatform = 3,
}
